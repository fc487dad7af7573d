# A refused plan leaves the on-media count and list as the caller had them.
[medium]
1:9:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
1:5:0:code:PRD:B::C::2:20120101120000:OSA:GA3:0:Product B:
1:7:0:code:PRD:C::::4:20120101120000:OSA:GA3:0:Product C:
[inventory]
code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
names A B X
on-media yes
media-size 1
[expect]
result -1
count untouched
planned untouched
on-media untouched
why none
[message]
"A codeA code : already installed software\n"
"X code is not found on the media\n"
