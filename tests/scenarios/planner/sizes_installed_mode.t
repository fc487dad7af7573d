# Installed sizes of type code: 100 + 200 and 400 for the type.
[medium]
1:3:5000:code:PRD:A::B::100:20120101120000:OSA:GA3:0:Product A:
1:4:5000:code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[request]
names A
[expect]
result 700
count 2
planned A:1 B:1
why A=requested B=prerequisite:A
