# GetSizeHFX gives the hot fix's size and leaves the message alone.
[medium]
1:3:0:code:FWK:KLM::::10:20120101120000:OSA:GA3:0:Framework KLM:
1:4:9:code:HFX:KLM.HF.12::KLM::777:20120101120000:OSA:GA3:0:Hot fix 12:
[request]
planner hfx
names KLM.HF.12
message "earlier text\n"
[expect]
result 777
[message]
"earlier text\n"
