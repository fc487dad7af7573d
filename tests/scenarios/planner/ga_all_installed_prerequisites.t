# A GA request whose every reached unit is installed except the request itself.
[medium]
1:3:0:code:PRD:A::B::100:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[inventory]
code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[request]
planner ga
names A A
[expect]
result 100
count 1
planned A:1
why A=requested
