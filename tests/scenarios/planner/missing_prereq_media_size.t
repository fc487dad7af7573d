# In media-size mode a missing prerequisite is passed over; media sizes are counted in
# kilobytes, plus one.
[medium]
1:3:2000:code:PRD:A::M N::1:20120101120000:OSA:GA3:0:Product A:
1:4:48:code:PRD:N::::2:20120101120000:OSA:GA3:0:Product N:
[request]
names A
media-size 1
[expect]
result 3
count 2
planned A:1 N:1
why A=requested N=prerequisite:A
