# The 400 of installed-size mode is for type code only.
[medium]
1:3:0:documentation:PDO:A::B::100:20120101120000:OSA:GA3:0:Documentation A:
1:4:0:documentation:PDO:B::::200:20120101120000:OSA:GA3:0:Documentation B:
[request]
type documentation
names A
[expect]
result 300
count 2
planned A:1 B:1
why A=requested B=prerequisite:A
