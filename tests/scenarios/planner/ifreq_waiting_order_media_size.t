# The same medium in media-size mode: nothing waits, every required unit is examined
# in pair order, the missing ones passed over.
[medium]
1:3:100:code:PRD:A::B:C2/R2 C1/R1:1:20120101120000:OSA:GA3:0:Product A:
1:4:200:code:PRD:B::C1 C2:C1/R3:2:20120101120000:OSA:GA3:0:Product B:
1:5:300:code:PRD:C1::::4:20120101120000:OSA:GA3:0:Product C1:
1:6:500:code:PRD:C2::::8:20120101120000:OSA:GA3:0:Product C2:
[request]
names A
media-size 1
[expect]
result 2
count 4
planned A:1 B:1 C1:1 C2:1
why A=requested B=prerequisite:A C1=prerequisite:B C2=prerequisite:B
