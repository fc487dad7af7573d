# A framework service pack whose framework the inventory lacks counts that framework's
# level as 0 and goes on; the framework comes in as its prerequisite.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:4:0:code:FSP:KLM.SP3::KLM::20:20120101120000:OSA:GA3:3:KLM service pack 3:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA3:0:Product Z:
[request]
names KLM.SP3
[expect]
result 430
count 2
planned KLM:1 KLM.SP3:1
why KLM=prerequisite:KLM.SP3 KLM.SP3=requested
