# A medium of another GA level than the installation is refused before any name is
# examined.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA4:0:Product Z:
[request]
names A
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Invalid Media: it's forbidden to install GA3 GA level data onto GA4 GA level installation\n"
