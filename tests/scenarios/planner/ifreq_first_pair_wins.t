# R is required by two pairs of A, C2/R and C1/R, whose conditions are examined in the
# same pass: the pair first in the if-requisite list (C2/R) is the one that brings R.
[medium]
1:3:0:code:PRD:A::B:C2/R C1/R:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::C1 C2::2:20120101120000:OSA:GA3:0:Product B:
1:5:0:code:PRD:C1::::4:20120101120000:OSA:GA3:0:Product C1:
1:6:0:code:PRD:C2::::8:20120101120000:OSA:GA3:0:Product C2:
1:7:0:code:PRD:R::::16:20120101120000:OSA:GA3:0:Product R:
[request]
names A
[expect]
result 431
count 5
planned A:1 B:1 C1:1 C2:1 R:1
why A=requested B=prerequisite:A C1=prerequisite:B C2=prerequisite:B R=ifreq-planned:A:C2
