# GetSizeGA on a medium where two units share a sequence number: both planned units come
# back, in line order for the shared number.
[medium]
1:5:0:code:FWK:SYSTEM::::10:20120101120000:OSA:GA3:0:System framework:
2:5:0:code:PRD:GEOM::SYSTEM::20:20120101120000:OSA:GA3:0:Geometry:
[request]
planner ga
names GEOM
[expect]
result 30
count 2
planned SYSTEM:1 GEOM:2
why SYSTEM=prerequisite:GEOM GEOM=requested
