# A name requested twice is planned once.
[medium]
1:3:0:code:PRD:A::B::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[request]
names A B A
[expect]
result 403
count 2
planned A:1 B:1
why A=requested B=requested
