# GetSizeGA passes over an installed prerequisite silently and counts plain bytes.
[medium]
1:3:0:code:PRD:A::B C::100:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
2:5:0:code:PRD:C::::50:20120101120000:OSA:GA3:0:Product C:
[inventory]
code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[request]
planner ga
names A
[expect]
result 150
count 2
planned A:1 C:2
why A=requested C=prerequisite:A
