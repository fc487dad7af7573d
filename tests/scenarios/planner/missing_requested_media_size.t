# Media-size mode tolerates missing prerequisites, not missing requested names.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[inventory]
code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[request]
names X A Y B
media-size 1
[expect]
result -1
count untouched
planned untouched
why none
[message]
"X code is not found on the media\n"
"Y code is not found on the media\n"
"B codeB code : already installed software\n"
