# Without an inventory a framework service pack fails the call, with no message.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:4:0:code:FSP:KLM.SP3::KLM::20:20120101120000:OSA:GA3:3:KLM service pack 3:
[request]
names KLM.SP3
[expect]
result -1
count untouched
planned untouched
why none
