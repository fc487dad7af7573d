# Every requested unit is installed: each is reported, A twice since it is requested
# twice, then nothing is to install.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[inventory]
code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[request]
names A B A
[expect]
result 0
count 0
planned untouched
why none
[message]
"A codeA code : already installed software\n"
"B codeB code : already installed software\n"
"A codeA code : already installed software\n"
" ZELInsMediaToc =  Nothing to install\n"
