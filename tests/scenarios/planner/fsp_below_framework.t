# A framework service pack older than the one installed for its framework is dropped
# silently: its prerequisites are not examined and the rest is planned.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:4:0:code:FSP:KLM.SP3::KLM::20:20120101120000:OSA:GA3:3:KLM service pack 3:
1:5:0:code:PRD:P::::30:20120101120000:OSA:GA3:0:Product P:
[inventory]
code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
code:FSP:KLM.SP5::KLM::20:20120101120000:OSA:GA3:5:KLM service pack 5:
[request]
names KLM.SP3 P
[expect]
result 430
count 1
planned P:1
why P=requested
