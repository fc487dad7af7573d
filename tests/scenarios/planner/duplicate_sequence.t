# Two units share a sequence number: both are handed back as planned, the shared number
# in line order, with their own marks; the on-media list holds both as well.
[medium]
1:5:0:code:FWK:SYSTEM::::10:20120101120000:OSA:GA3:0:System framework:
2:5:0:code:PRD:GEOM::SYSTEM::20:20120101120000:OSA:GA3:0:Geometry:
[request]
names GEOM
on-media yes
[expect]
# 10 + 20 bytes, and 400 for type code
result 430
count 2
planned SYSTEM:1 GEOM:2
on-media SYSTEM GEOM
why SYSTEM=prerequisite:GEOM GEOM=requested
