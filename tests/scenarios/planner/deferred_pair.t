# The deferred pair: A needs B and carries E/F; B needs E; nothing is installed.
# Pass 1 plans A and defers E/F (E is neither installed nor examined); pass 2 plans B
# and defers it again (E only waits in the next scan list); pass 3 plans E, after which
# the pair sends F on; pass 4 plans F.
[medium]
1:3:0:code:PRD:A::B:E/F:1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::E::2:20120101120000:OSA:GA3:0:Product B:
1:5:0:code:PRD:E::::4:20120101120000:OSA:GA3:0:Product E:
1:6:0:code:PRD:F::::8:20120101120000:OSA:GA3:0:Product F:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA3:0:Product Z:
[request]
names A
[expect]
result 415
count 4
planned A:1 B:1 E:1 F:1
why A=requested B=prerequisite:A E=prerequisite:B F=ifreq-planned:A:E
