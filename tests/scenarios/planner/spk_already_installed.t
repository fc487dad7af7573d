# An installed service pack replaces the caller's message with the already-installed one.
[medium]
1:8:0:code:SPK:SP.3::::500:20120101120000:OSA:GA3:3:Service Pack 3:
[inventory]
code:SPK:SP.3::::500:20120101120000:OSA:GA3:3:Service Pack 3:
[request]
planner spk
names SP.3
message "earlier text\n"
[expect]
result -1
count untouched
planned untouched
why none
[message]
"SP.3 code : already installed software\n"
