-- Array access: fill 1000 elements, then sum them 50 times.
local a = {}
for i = 1, 1000 do a[i] = i + 7 end
local total = 0
for k = 1, 50 do
    for i = 1, 1000 do total = total + a[i] end
end
print(total)
