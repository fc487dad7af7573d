# GetSizeSPK needs the inventory: without one it fails and leaves the message alone.
[medium]
1:3:0:code:SPK:SP.3::::500:20120101120000:OSA:GA3:3:Service Pack 3:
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
"earlier text\n"
