# Pairs that waited keep the order of the if-requisite list when they become due
# together: A carries C2/R2 before C1/R1; C1 and C2 are examined in the same (third)
# pass, so R2 is examined before R1, as the order of the messages shows. A pair added
# in a later pass (B's C1/R3) comes after them.
[medium]
1:3:0:code:PRD:A::B:C2/R2 C1/R1:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::C1 C2:C1/R3:2:20120101120000:OSA:GA3:0:Product B:
1:5:0:code:PRD:C1::::4:20120101120000:OSA:GA3:0:Product C1:
1:6:0:code:PRD:C2::::8:20120101120000:OSA:GA3:0:Product C2:
[request]
names A
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Prerequisite R2 code is not found\n"
"Prerequisite R1 code is not found\n"
"Prerequisite R3 code is not found\n"
