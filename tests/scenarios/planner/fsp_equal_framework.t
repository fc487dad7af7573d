# A framework service pack at the installed level goes on; its framework, installed,
# is passed over.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:4:0:code:FSP:KLM.SP5::KLM::20:20120101120000:OSA:GA3:5:KLM service pack 5 again:
[inventory]
code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
code:FSP:KLM.SP4::KLM::20:20120101120000:OSA:GA3:5:KLM service pack 5:
[request]
names KLM.SP5
[expect]
result 420
count 1
planned KLM.SP5:1
why KLM.SP5=requested
