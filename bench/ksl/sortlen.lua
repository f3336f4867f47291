-- Bubble sort of 2000 numbers in an array, filled from a formula with a bitwise and (steps of
-- 773 kept to eleven bits); 9 times over.
local a = {}
for r = 1, 9 do
    for i = 1, 2000 do
        a[i] = (i * 773 + r) & 2047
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
