# GetSizeSPK where the unit a pair calls for shares the service pack's sequence number:
# both come back, the service pack first as its line comes first.
[medium]
1:8:0:code:SPK:SP.3:::P/Q:500:20120101120000:OSA:GA3:3:Service Pack 3:
2:8:0:code:PRD:Q::::70:20120101120000:OSA:GA3:0:Product Q:
[inventory]
code:PRD:P::::1:20120101120000:OSA:GA3:0:Product P:
[request]
planner spk
names SP.3
[expect]
result 570
count 2
planned SP.3:1 Q:2
why SP.3=requested Q=ifreq-installed:SP.3:P
