# The size is that of the entry GetIndexI finds for the hot fix's sequence number: here
# the first line, which carries the same number.
[medium]
1:9:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:9:9:code:HFX:KLM.HF.12::KLM::777:20120101120000:OSA:GA3:0:Hot fix 12:
[request]
planner hfx
names KLM.HF.12
[expect]
result 10
