# A service pack at the installation's service-pack level is planned.
[medium]
1:3:0:code:SPK:SP.N2::::500:20120101120000:OSA:GA3:2:Service Pack 2 again:
[inventory]
code:FWK:KLM::::50:20120101120000:OSA:GA3:0:Framework KLM:
code:SPK:SP.L2::::0:20120101120000:OSA:GA3:2:Service Pack 2:
[request]
names SP.N2
[expect]
result 900
count 1
planned SP.N2:1
why SP.N2=requested
