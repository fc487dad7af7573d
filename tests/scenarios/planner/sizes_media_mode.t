# Media sizes 1000 and 1048: 2048 bytes, 2 kilobytes, plus one even though exact.
[medium]
1:3:1000:code:PRD:A::B::100:20120101120000:OSA:GA3:0:Product A:
1:4:1048:code:PRD:B::::200:20120101120000:OSA:GA3:0:Product B:
[request]
names A
media-size 1
[expect]
result 3
count 2
planned A:1 B:1
why A=requested B=prerequisite:A
