# A pair whose two units are both installed brings nothing.
[medium]
1:8:0:code:SPK:SP.3:::P/Q:500:20120101120000:OSA:GA3:3:Service Pack 3:
1:5:0:code:PRD:Q::::70:20120101120000:OSA:GA3:0:Product Q:
[inventory]
code:PRD:P::::1:20120101120000:OSA:GA3:0:Product P:
code:PRD:Q::::70:20120101120000:OSA:GA3:0:Product Q:
[request]
planner spk
names SP.3
marks no
[expect]
result 500
count 1
planned SP.3
why SP.3=requested
