# Without an inventory a service pack cannot be planned: its GA is not known.
[medium]
1:3:0:code:SPK:SP.N2::::500:20120101120000:OSA:GA3:2:Service Pack 2:
1:4:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
names A SP.N2
[expect]
result -1
count untouched
planned untouched
why none
[message]
"GA not found.\nThe correct GA must be installed before installing Service Pack 2\n"
