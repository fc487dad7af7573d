# GetSizeGA's total is the plain byte sum: no 400 for type code; an inventory is not
# needed.
[medium]
1:3:0:code:PRD:A::B::100:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[request]
planner ga
names A
[expect]
result 300
count 2
planned A:1 B:1
why A=requested B=prerequisite:A
