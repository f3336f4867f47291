-- Array access: fill 1000 elements, then sum them 50 times; all of it 500 times over.
local total = 0
for r = 1, 500 do
    local a = {}
    for i = 1, 1000 do a[i] = i + 7 end
    total = 0
    for k = 1, 50 do
        for i = 1, 1000 do total = total + a[i] end
    end
end
print(total)
