# A media total of exactly 1024 bytes gives 2.
[medium]
1:3:1024:code:PRD:A::::100:20120101120000:OSA:GA3:0:Product A:
[request]
names A
media-size 1
[expect]
result 2
count 1
planned A:1
why A=requested
