# The condition P is on the medium but neither installed nor reached: Q is never
# examined and the waiting pair is dropped when the passes end.
[medium]
1:3:0:code:PRD:A::B:P/Q:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
1:5:0:code:PRD:P::::4:20120101120000:OSA:GA3:0:Product P:
1:6:0:code:PRD:Q::::8:20120101120000:OSA:GA3:0:Product Q:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA3:0:Product Z:
[request]
names A
[expect]
result 403
count 2
planned A:1 B:1
why A=requested B=prerequisite:A
