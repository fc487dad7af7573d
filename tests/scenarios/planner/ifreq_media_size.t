# In media-size mode every pair's required unit is examined, whatever its condition.
[medium]
1:3:100:code:PRD:A::B:P/Q:1:20120101120000:OSA:GA3:0:Product A:
1:4:200:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
1:5:400:code:PRD:P::::4:20120101120000:OSA:GA3:0:Product P:
1:6:800:code:PRD:Q::::8:20120101120000:OSA:GA3:0:Product Q:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA3:0:Product Z:
[request]
names A
media-size 1
[expect]
# 1100 bytes on the medium: 1 kilobyte, plus one
result 2
count 3
planned A:1 B:1 Q:1
why A=requested B=prerequisite:A Q=ifreq-mediasize:A:P
