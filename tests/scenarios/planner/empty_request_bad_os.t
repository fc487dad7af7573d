# The compatibility test comes first: an empty request onto an installation of
# another operating system is refused.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:PRD:Z::::50:20120101120000:OSB:GA3:0:Product Z:
[request]
names
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Invalid Media: it's forbidden to install OSA operating system data onto OSB operating system installation\n"
