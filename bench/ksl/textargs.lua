-- A procedure of three text arguments formatting them into one text; two million calls.
local function label(ward, number, bed)
    return ward .. " " .. number .. "/" .. bed
end
local n = 0
for i = 1, 2000000 do
    local s = label("Ward", tostring(i), "bed")
    n = n + #s
end
print(n)
