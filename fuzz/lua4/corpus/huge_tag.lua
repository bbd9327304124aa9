settagmethod(1e30, "index", function() end)
