# The plan is in ascending sequence numbers whatever the request's order.
[medium]
1:7:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
2:4:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
names B A
[expect]
result 403
count 2
planned A:2 B:1
why A=requested B=requested
