# A hot fix the medium lacks: -1 with the prerequisite message for it.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
[request]
planner hfx
names KLM.HF.13
[expect]
result -1
[message]
"Prerequisite KLM.HF.13 code is not found\n"
