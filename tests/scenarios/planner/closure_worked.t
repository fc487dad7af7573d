# The worked closure: A needs B and carries the pair G/H; G is installed.
# Pass 1 plans A, sends B on and, G being installed, H too; pass 2 plans B and H.
# The plan is handed back in sequence-number order: A (10), H (11), B (12).
[medium]
1:10:0:code:PRD:A::B:G/H:100:20120101120000:OSA:GA3:0:Product A:
1:12:0:code:PRD:B::::30:20120101120000:OSA:GA3:0:Product B:
2:11:0:code:PRD:H::::20:20120101120000:OSA:GA3:0:Product H:
[inventory]
code:PRD:G::::50:20120101120000:OSA:GA3:0:Product G:
[request]
names A
[expect]
# 100 + 20 + 30 bytes, and 400 for type code
result 550
count 3
planned A:1 H:2 B:1
why A=requested H=ifreq-installed:A:G B=prerequisite:A
