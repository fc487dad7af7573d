# A prerequisite of a prerequisite missing on the medium fails GetSizeGA at once: N,
# missing as well and still to come in that pass, is not reported.
[medium]
1:3:0:code:PRD:A::B C::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::M N::2:20120101120000:OSA:GA3:0:Product B:
1:5:0:code:PRD:C::::4:20120101120000:OSA:GA3:0:Product C:
[request]
planner ga
names A
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Prerequisite M code is not found\n"
