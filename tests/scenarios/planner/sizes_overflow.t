# Two units of 2^63 bytes: the sum does not fit in 64 bits, so the plan is refused with a
# message of its own rather than a wrapped total of 400.
[medium]
1:3:0:code:PRD:A::B::9223372036854775808:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::9223372036854775808:20120101120000:OSA:GA3:0:Product B:
[request]
names A
[expect]
result -1
count untouched
planned untouched
why none
[message]
"ZELINSMediaToc::GetSize: the total size is too large to be counted\n"
