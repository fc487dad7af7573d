# GetSizeSPK plans the service pack and the units its pairs call for: P is installed and
# Q is not, so Q comes; R is not installed, so T does not. Q's own prerequisite and pair
# are not examined. Sequence-number order puts Q first.
[medium]
1:8:0:code:SPK:SP.3:::P/Q R/T:500:20120101120000:OSA:GA3:3:Service Pack 3:
2:5:0:code:PRD:Q::B:X/Y:70:20120101120000:OSA:GA3:0:Product Q:
1:6:0:code:PRD:T::::30:20120101120000:OSA:GA3:0:Product T:
1:7:0:code:PRD:B::::30:20120101120000:OSA:GA3:0:Product B:
[inventory]
code:PRD:P::::1:20120101120000:OSA:GA3:0:Product P:
code:PRD:X::::1:20120101120000:OSA:GA3:0:Product X:
[request]
planner spk
names SP.3
message "earlier text\n"
[expect]
result 570
count 2
planned Q:2 SP.3:1
why Q=ifreq-installed:SP.3:P SP.3=requested
[message]
"earlier text\n"
