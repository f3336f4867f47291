-- Bubble sort of 2000 numbers held in an array, shuffled by steps of 773; 9 times over.
local a = {}
for r = 1, 9 do
    local x = 0
    for i = 1, 2000 do
        x = x + 773
        if x > 2000 then x = x - 2000 end
        a[i] = x
    end
    for i = 2000, 2, -1 do
        for j = 1, i - 1 do
            if a[j] > a[j + 1] then
                a[j], a[j + 1] = a[j + 1], a[j]
            end
        end
    end
end
print(a[1] * 10000 + a[2000])
