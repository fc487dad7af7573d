# A service pack below the installation's level fails the call, naming its label; the
# other names of the pass are still examined.
[medium]
1:3:0:code:SPK:SP.N1::::500:20120101120000:OSA:GA3:1:Service Pack 1:
1:4:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:FWK:KLM::::50:20120101120000:OSA:GA3:0:Framework KLM:
code:SPK:SP.L2::::0:20120101120000:OSA:GA3:2:Service Pack 2:
[request]
names SP.N1 A X
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Service Pack 1 is lower than current Service Pack level:2 \n"
"X code is not found on the media\n"
