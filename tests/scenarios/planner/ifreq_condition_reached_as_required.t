# P is reached as the required unit of another pair (G/P, G installed); A's other pair
# P/Q waits until P has been examined, then brings Q in.
[medium]
1:3:0:code:PRD:A:::G/P P/Q:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:P::::2:20120101120000:OSA:GA3:0:Product P:
1:5:0:code:PRD:Q::::4:20120101120000:OSA:GA3:0:Product Q:
[inventory]
code:PRD:G::::50:20120101120000:OSA:GA3:0:Product G:
[request]
names A
[expect]
result 407
count 3
planned A:1 P:1 Q:1
why A=requested P=ifreq-installed:A:G Q=ifreq-planned:A:P
