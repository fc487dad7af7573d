# The condition P of A's pair P/Q is requested too: by the time the pair is judged P
# has been examined, so Q is planned.
[medium]
1:3:0:code:PRD:A:::P/Q:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:P::::2:20120101120000:OSA:GA3:0:Product P:
1:5:0:code:PRD:Q::::4:20120101120000:OSA:GA3:0:Product Q:
[request]
names A P
[expect]
result 407
count 3
planned A:1 P:1 Q:1
why A=requested P=requested Q=ifreq-planned:A:P
