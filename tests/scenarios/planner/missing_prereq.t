# A prerequisite missing on the medium fails the call in installed-size mode.
[medium]
1:3:0:code:PRD:A::M N::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:N::::2:20120101120000:OSA:GA3:0:Product N:
[request]
names A
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Prerequisite M code is not found\n"
