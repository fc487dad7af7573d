# Planned units of size 0 give 0 (no 400 is added), yet the outputs are set.
[medium]
1:3:0:code:PRD:A::B::0:20120101120000:OSA:GA3:0:Product A:
2:4:0:code:PRD:B::::0:20120101120000:OSA:GA3:0:Product B:
[request]
names A
[expect]
result 0
count 2
planned A:1 B:2
why A=requested B=prerequisite:A
