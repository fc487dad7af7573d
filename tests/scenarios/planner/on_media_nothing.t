# Nothing to install: the planned count is set to 0, the on-media count is left as it
# was although the medium holds the requested (installed) unit.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
names A
on-media yes
[expect]
result 0
count 0
planned untouched
on-media untouched
why none
[message]
"A codeA code : already installed software\n"
" ZELInsMediaToc =  Nothing to install\n"
