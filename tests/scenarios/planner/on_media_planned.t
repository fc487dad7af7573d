# The on-media list holds every examined name the medium has, installed or not, in
# sequence-number order; the installed one is not planned.
[medium]
1:9:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
1:5:0:code:PRD:B::C::2:20120101120000:OSA:GA3:0:Product B:
1:7:0:code:PRD:C::::4:20120101120000:OSA:GA3:0:Product C:
[inventory]
code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
names A B
on-media yes
[expect]
result 406
count 2
planned B:1 C:1
on-media B C A
why B=requested C=prerequisite:B
[message]
"A codeA code : already installed software\n"
